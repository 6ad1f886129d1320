#pragma once

#include <array>
#include <span>

#include "model/ui.h"

namespace qvr {

// One toolbar button; a separator has no key, image or tooltip.
struct ToolbarButtonDef {
  const char* key;      // the command; nullptr for a separator
  const char* image;    // key of the picture in ImageList1
  const char* tooltip;  // fixed English text, also the description
  bool enabledAtStart;
  bool hiddenAtStart;
};

// The toolbar, left to right. Everything from "download" to "rung_break" starts disabled.
inline constexpr std::array<ToolbarButtonDef, 35> kToolbarButtons = {{
    {"proj_new", "file_new", "New Project", true, false},
    {"proj_open", "file_open", "Open Project", true, false},
    {"proj_save", "file_save", "Save Project", true, false},
    {nullptr, nullptr, nullptr, true, false},
    {"connect", "connect", "Connect Controller", true, false},
    {"disconnect", "disconnect", "Disconnect Controller", true, false},
    {nullptr, nullptr, nullptr, true, false},
    {"download", "download", "Download", false, false},
    {"upload", "upload", "Upload", false, false},
    {nullptr, nullptr, nullptr, true, false},
    {"debug", "debug", "Set Debug Mode", false, false},
    {"release", "release", "Set Release Mode", false, false},
    {nullptr, nullptr, nullptr, true, false},
    {"run", "prog_run", "Run", false, false},
    {"runBr", "prog_runBr", "Run to Break", false, false},
    {"pause", "prog_halt", "Halt/Step", false, false},
    {"step", "prog_step", "Animate", false, false},
    {"stop", "prog_stop", "Stop", false, false},
    {nullptr, nullptr, nullptr, true, false},
    {"rung_add_before", "rung_new_before", "Insert Before", false, false},
    {"rung_add_after", "rung_new_after", "Insert After", false, false},
    {"rung_move_up", "rung_move_up", "Move Up", false, false},
    {"rung_move_down", "rung_move_down", "Move Down", false, false},
    {"rung_copy", "rung_copy", "Copy", false, false},
    {"rung_paste", "rung_paste", "Paste", false, false},
    {"rung_mod", "rung_modifica", "Modify", false, false},
    {"rung_del", "rung_delete", "Delete", false, false},
    {"rung_redo", "rung_redo", "Redo", false, true},
    {"new_sub", "new_sub", "New Subroutine", false, false},
    {"rung_break", "rung_break", "Toggle Break", false, false},
    {nullptr, nullptr, nullptr, true, false},
    {"proj_comp", "proj_comp", "Compile Project", true, false},
    {"view_log", "view_log", "View Log", true, false},
    {nullptr, nullptr, nullptr, true, false},
    {"view_reg", "view_reg", "View Registers", true, false},
}};

// Enable groups and their buttons, in the order they are switched. "proj_comp" is in two
// groups; "connect", "disconnect", "view_log", "view_reg", "upload", "new_sub", "rung_paste"
// and "rung_redo" are in none.
struct ToolbarGroup {
  const char* name;
  std::span<const char* const> keys;
};

inline constexpr std::array<const char*, 3> kPulsProject = {"proj_new", "proj_open", "proj_save"};
inline constexpr std::array<const char*, 2> kPulsDebugRelease = {"debug", "release"};
inline constexpr std::array<const char*, 1> kPulsDownload = {"download"};
inline constexpr std::array<const char*, 5> kPulsDebug = {"run", "runBr", "pause", "step", "stop"};
inline constexpr std::array<const char*, 9> kPulsFunctionBlock = {
    "rung_add_before", "rung_add_after", "rung_move_up", "rung_move_down", "rung_copy",
    "rung_mod",        "rung_del",       "rung_break",   "proj_comp"};
inline constexpr std::array<const char*, 1> kPulsCompila = {"proj_comp"};

inline constexpr std::array<ToolbarGroup, 6> kToolbarGroups = {{
    {kGroupProject, kPulsProject},
    {kGroupDebugRelease, kPulsDebugRelease},
    {kGroupDownload, kPulsDownload},
    {kGroupDebug, kPulsDebug},
    {kGroupFunctionBlock, kPulsFunctionBlock},
    {kGroupCompile, kPulsCompila},
}};

}  // namespace qvr
