#pragma once

#include <array>

namespace qvr {

// The toolbar and designer pictures, in load order: an image's index in the list is its
// position here (not the order of the ids).
struct ToolbarImage {
  int id;
  const char* key;
};

inline constexpr std::array<ToolbarImage, 47> kToolbarImages = {{
    {100, "run"},          {101, "halt"},           {102, "stop"},          {103, "view_reg"},
    {104, "rung_delete"},  {105, "rung_modifica"},  {124, "rung_new_before"}, {125, "rung_new_after"},
    {108, "file_open"},    {109, "file_save"},      {110, "file_new"},      {111, "proj_comp"},
    {112, "download"},     {113, "upload"},         {114, "view_log"},      {115, "prog_run"},
    {116, "prog_halt"},    {117, "prog_step"},      {118, "prog_stop"},     {119, "connect"},
    {120, "disconnect"},   {121, "new_sub"},        {122, "rung_break"},    {123, "prog_runBr"},
    {106, "progetto"},     {126, "debug"},          {127, "release"},       {128, "http"},
    {200, "host"},         {129, "zoom_on"},        {130, "zoom_off"},      {131, "calendar"},
    {132, "rung_move_up"}, {133, "rung_move_down"}, {134, "rung_copy"},     {135, "rung_paste"},
    {136, "rung_redo"},    {137, "disp_label"},     {138, "disp_number"},   {139, "disp_image"},
    {140, "disp_clock"},   {141, "disp_date"},      {148, "disp_led"},      {149, "disp_progBar"},
    {150, "disp_Line"},    {152, "flag_ita"},       {153, "flag_eng"},
}};

// Resource path of a picture: the project's own SVG drawn for that key.
inline constexpr const char* kIconResourcePrefix = ":/icons/";
inline constexpr const char* kAppIconResource = ":/icons/app.svg";

}  // namespace qvr
