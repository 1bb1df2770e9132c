#pragma once

// The verbs of arctool, one source file each, and what they report with.

#include <string>

#include "tools/cli.h"

namespace arctool {

inline constexpr const char* kTool = "arctool";

int create(const tools::Args& args);
int list(const tools::Args& args);
int extract(const tools::Args& args);
int verify(const tools::Args& args);
int implode(const tools::Args& args);
int explode(const tools::Args& args);

// "arctool: message" on standard error; the exit code of failed work.
int failure(const std::string& message);
// The text of errno as it stands.
std::string systemError();

}  // namespace arctool
