#pragma once

// The numbers and texts of the launcher's resources. The dialog-control operations of the
// platform take these numbers; the window side maps them onto the toolkit's own ids.

namespace launcher {

inline constexpr int kIdRun = 1;  // also the dialog's "OK"
inline constexpr int kIdCancel = 2;
inline constexpr int kIdInstall = 1000;
inline constexpr int kIdSetupSound = 1001;
inline constexpr int kIdUninstall = 1002;
inline constexpr int kIdDemoTarnix = 1003;
inline constexpr int kIdDemoBrindlemar = 1004;
inline constexpr int kIdDemoQorn = 1005;
inline constexpr int kIdPicture = 1009;

// The About entry of the system menu; Windows keeps the low four bits of system commands
// for itself, so the handler compares with them masked off.
inline constexpr int kIdAboutCommand = 0x0010;

inline constexpr int kIdIcon = 128;
inline constexpr int kIdAboutString = 101;
inline constexpr int kIdPictureBitmap = 138;
inline constexpr int kIdMainDialog = 102;
inline constexpr int kIdAboutDialog = 100;

inline constexpr const char* kAboutMenuText = "&About Quellan...";
inline constexpr const char* kDialogTitle = "Tarnix Autorun";

inline constexpr const char* kGamePif = "TARNIX.PIF";
inline constexpr const char* kSetupPif = "SETUP.PIF";
inline constexpr const char* kInstallPif = "INSTALL.PIF";

inline constexpr const char* kDemoBrindlemar = "\\DEMOS\\BRINDL.AVI";
inline constexpr const char* kDemoTarnix = "\\DEMOS\\TARNIX.AVI";
inline constexpr const char* kDemoQorn = "\\DEMOS\\QORN.AVI";

inline constexpr const char* kUninstallQuestion = "Are you sure you want to uninstall Tarnix?";
inline constexpr const char* kUninstallCaption = "Uninstall Tarnix?";

}  // namespace launcher
