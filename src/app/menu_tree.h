#pragma once

#include <array>

namespace qvr {

enum class MenuKind {
  Menu,       // a menu of the menu bar, or a submenu
  Popup,      // a menu never shown in the menu bar (the rung pop-up)
  Item,
  Separator,
};

// When an entry may be shown (an item is also hidden while nothing handles it).
enum class MenuShown {
  Always,
  FactoryEdition,  // set once at start from the build switch
  ByDeviceType,    // created hidden; the enable rules show it
};

// Whether an item's command waits while an exchange is in flight or a sequence holds the link,
// as the toolbar's clicks do: those that change the project (its rungs too) or compile and
// stage it, whose twins on the toolbar wait as well. Those that bring a window up run at once;
// what the window then reads or writes waits in the window, or is refused there.
enum class MenuWait {
  Never,
  ForLink,
};

struct MenuEntry {
  const char* name;    // control name, also the QAction's objectName
  const char* parent;  // nullptr: in the menu bar (or a pop-up of its own)
  MenuKind kind;
  // The caption at creation. The items whose captions follow the language (kMenuCaptionSlots)
  // carry their English text here until the language is loaded; the others keep it always.
  const char* caption;
  MenuShown shown;
  MenuWait wait = MenuWait::Never;
};

// The main window's menu controls, parents before their children, in menu order.
inline constexpr std::array<MenuEntry, 53> kMenuTree = {{
    {"mnu_project", nullptr, MenuKind::Menu, "Project", MenuShown::Always},
    {"mnu_new", "mnu_project", MenuKind::Item, "New", MenuShown::Always, MenuWait::ForLink},
    {"mnu_openProj", "mnu_project", MenuKind::Item, "Open...", MenuShown::Always, MenuWait::ForLink},
    {"mnu_close", "mnu_project", MenuKind::Item, "Close", MenuShown::Always, MenuWait::ForLink},
    {"mnu_saveAs", "mnu_project", MenuKind::Item, "Save as...", MenuShown::Always, MenuWait::ForLink},
    {"mnu_Export", "mnu_project", MenuKind::Item, "Export", MenuShown::FactoryEdition, MenuWait::ForLink},
    {"mnu_print", "mnu_project", MenuKind::Item, "Print", MenuShown::FactoryEdition},
    {"mnu_exit", "mnu_project", MenuKind::Item, "Exit", MenuShown::Always},

    {"mnu_settings", nullptr, MenuKind::Menu, "Settings", MenuShown::Always},
    {"mnu_controller", "mnu_settings", MenuKind::Item, "Controller", MenuShown::Always},
    {"mnu_workspace", "mnu_settings", MenuKind::Item, "Workspace", MenuShown::Always},

    {"mnu_view", nullptr, MenuKind::Menu, "View", MenuShown::Always},
    {"mnu_program", "mnu_view", MenuKind::Item, "Program", MenuShown::ByDeviceType},
    {"mnu_Registri", "mnu_view", MenuKind::Item, "Registers", MenuShown::Always},
    {"mnu_Watch", "mnu_view", MenuKind::Item, "Watch", MenuShown::Always},
    {"mnu_Format", "mnu_view", MenuKind::Item, "Variables", MenuShown::Always},
    {"mnu_log", "mnu_view", MenuKind::Item, "Log", MenuShown::Always},

    {"mnu_tools", nullptr, MenuKind::Menu, "Tools", MenuShown::Always},
    {"mnu_3000", "mnu_tools", MenuKind::Item, "Config", MenuShown::Always},
    {"mnu_dialoga", "mnu_tools", MenuKind::Item, "Modbus", MenuShown::Always},
    {"mnu_display", "mnu_tools", MenuKind::Item, "Display", MenuShown::ByDeviceType},
    // The display's bitmaps: shown with Display; its caption is the same in every language.
    {"mnu_images", "mnu_tools", MenuKind::Item, "Images", MenuShown::ByDeviceType},
    // The task editor: every device type may log, so always shown; the same caption in every language.
    {"mnu_scheduler", "mnu_tools", MenuKind::Item, "Scheduler", MenuShown::Always},
    {"mnu_Tables", "mnu_tools", MenuKind::Item, "Tables", MenuShown::Always},

    {"mnu_collaudo", nullptr, MenuKind::Menu, "Collaudo", MenuShown::FactoryEdition},
    {"mnu_eeprom", "mnu_collaudo", MenuKind::Item, "EEprom", MenuShown::Always},
    {"mnu_col", "mnu_collaudo", MenuKind::Menu, "Collaudo", MenuShown::Always},
    {"mnu_coll_3011", "mnu_col", MenuKind::Item, "ZLV3011", MenuShown::Always},
    {"mnu_coll_RQAC", "mnu_col", MenuKind::Item, "RQ_AC", MenuShown::Always},
    {"mnu_coll_tools", "mnu_collaudo", MenuKind::Menu, "Tools", MenuShown::Always},
    {"mnu_MultiSock", "mnu_coll_tools", MenuKind::Item, "MultiSock", MenuShown::Always},
    {"mnu_config_3011", "mnu_coll_tools", MenuKind::Item, "Config_3011", MenuShown::Always},
    {"mnu_coll_7010", "mnu_coll_tools", MenuKind::Item, "Coll_7010", MenuShown::Always},
    {"mnu_collMTR700", "mnu_coll_tools", MenuKind::Item, "Coll_MTR700", MenuShown::Always},
    {"mnu_TA", "mnu_coll_tools", MenuKind::Item, "Coll_TA", MenuShown::Always},
    {"mnu_coll", "mnu_coll_tools", MenuKind::Item, "Collaudo", MenuShown::Always},
    {"mnu_FTP", "mnu_coll_tools", MenuKind::Item, "FTP", MenuShown::Always},
    {"mnu_config2", "mnu_coll_tools", MenuKind::Item, "Config2", MenuShown::Always},
    {"mnu_mac", "mnu_coll_tools", MenuKind::Item, "MAC", MenuShown::Always},
    {"mnu_boot", "mnu_coll_tools", MenuKind::Item, "Boot Loader", MenuShown::Always},

    {"mnu_help", nullptr, MenuKind::Menu, "?", MenuShown::Always},
    {"mnu_About", "mnu_help", MenuKind::Item, "About", MenuShown::Always},

    {"mnu_FB", nullptr, MenuKind::Popup, "Function Block", MenuShown::Always},
    {"mnu_FB_copy", "mnu_FB", MenuKind::Item, "Copy", MenuShown::Always, MenuWait::ForLink},
    {"mnu_FB_paste", "mnu_FB", MenuKind::Item, "Paste", MenuShown::Always, MenuWait::ForLink},
    {"mn_FB_space3", "mnu_FB", MenuKind::Separator, "-", MenuShown::Always},
    {"mnu_modify", "mnu_FB", MenuKind::Item, "Modify", MenuShown::Always, MenuWait::ForLink},
    {"mnu_FB_Delete", "mnu_FB", MenuKind::Item, "Delete", MenuShown::Always, MenuWait::ForLink},
    {"mn_FB_space1", "mnu_FB", MenuKind::Separator, "-", MenuShown::Always},
    {"mnu_FB_Insert_Before", "mnu_FB", MenuKind::Item, "Insert Before", MenuShown::Always, MenuWait::ForLink},
    {"mnu_FB_Insert_After", "mnu_FB", MenuKind::Item, "Insert After", MenuShown::Always, MenuWait::ForLink},
    {"mnu_FB_Space2", "mnu_FB", MenuKind::Separator, "-", MenuShown::Always},
    {"mnu_FB_Break", "mnu_FB", MenuKind::Item, "Toggle Break", MenuShown::Always, MenuWait::ForLink},
}};

}  // namespace qvr
