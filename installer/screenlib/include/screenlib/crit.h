#pragma once

// The DOS critical-error handler: it answers every critical error with the stored answer byte.

#include <cstdint>

inline constexpr uint8_t kCritIgnore = 0;
inline constexpr uint8_t kCritRetry = 1;
inline constexpr uint8_t kCritEndProgram = 2;
inline constexpr uint8_t kCritFail = 3;

// Installs the handler once (locked in memory); a second call does nothing.
void critInstall();
// Puts the previous handler back; nothing when none is installed.
void critRemove();
bool critInstalled();
void critSetAnswer(uint8_t code);
uint8_t critGetAnswer();

void critResetForTest();
