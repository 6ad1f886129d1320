# Precompiled headers. Most of a translation unit's compile time here is the parse of the
# standard library, Qt and GoogleTest headers, so each kind of code shares one precompiled set:
# a small donor target compiles it once and every target of that kind reuses it.
#
# GCC takes a precompiled header only when the flags and macros that its headers see are the
# ones it was built with (optimisation level, -fPIC, Qt's module macros), so there is one donor
# per kind of target, linking what its users link. A user whose flags drift from its donor's
# gets -Winvalid-pch, an error under QVR_WERROR, rather than a silent slow build.
#
# GCC 12 at -O2 with a precompiled <string> warns falsely (array-bounds) on some chains like
# `std::string(a) + "b"`; those places append in place instead.
#
# The sets hold only what their users may use anyway: a domain library never sees Qt Widgets
# through its precompiled header.

include(${CMAKE_CURRENT_LIST_DIR}/folder_targets.cmake)

set(QVR_PCH_STD
  <algorithm> <array> <charconv> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <deque>
  <filesystem> <functional> <limits> <map> <memory> <optional> <set> <span> <string>
  <string_view> <utility> <vector>)
set(QVR_PCH_QT_CORE
  <QByteArray> <QCoreApplication> <QElapsedTimer> <QFile> <QList> <QObject> <QPointer>
  <QString> <QStringList> <QTimer>)
set(QVR_PCH_QT_WIDGETS
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QGridLayout> <QGroupBox> <QHBoxLayout>
  <QLabel> <QLineEdit> <QListWidget> <QMdiArea> <QMdiSubWindow> <QMessageBox> <QPushButton>
  <QVBoxLayout> <QWidget>)
set(QVR_PCH_TEST <gtest/gtest.h> <QTemporaryDir>)

# qvr_pch_donor(name HEADERS ... [LIBS ...] [OPTIONS ...]): a target that only precompiles.
function(qvr_pch_donor name)
  cmake_parse_arguments(D "" "" "HEADERS;LIBS;OPTIONS" ${ARGN})
  set(source ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Only the precompiled headers of its users.\n")
  add_library(${name} STATIC EXCLUDE_FROM_ALL ${source})
  target_link_libraries(${name} PRIVATE ${D_LIBS})
  target_compile_options(${name} PRIVATE ${D_OPTIONS})
  target_precompile_headers(${name} PRIVATE ${D_HEADERS})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
endfunction()

# The program's libraries: plain C++, with Qt Core, and windows.
qvr_pch_donor(qvr_pch_std HEADERS ${QVR_PCH_STD})
qvr_pch_donor(qvr_pch_qt HEADERS ${QVR_PCH_STD} ${QVR_PCH_QT_CORE} LIBS Qt6::Core)
qvr_pch_donor(qvr_pch_widgets
  HEADERS ${QVR_PCH_STD} ${QVR_PCH_QT_CORE} ${QVR_PCH_QT_WIDGETS} LIBS Qt6::Widgets)

# True when `target` gets the compile flags of `wanted` (an imported Qt module), through its own
# links and what those pass on; a link used only at link time ($<LINK_ONLY:...>) passes nothing.
function(qvr_compiles_with target wanted out)
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    set(queue)
  endif()
  set(seen)
  set(found FALSE)
  while(queue)
    list(POP_FRONT queue item)
    if(item MATCHES "^\\$<LINK_ONLY:" OR NOT TARGET ${item} OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      set(item ${aliased})
    endif()
    if(item STREQUAL wanted)
      set(found TRUE)
      break()
    endif()
    get_target_property(passed_on ${item} INTERFACE_LINK_LIBRARIES)
    if(passed_on)
      list(APPEND queue ${passed_on})
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Gives every library and program of the folders the donor that matches what it compiles with.
function(qvr_precompile_folders)
  qvr_folder_targets_of_kind(targets "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$" ${ARGN})
  foreach(target IN LISTS targets)
    # Widgets brings Core: a target with Widgets needs no second walk.
    qvr_compiles_with(${target} Qt6::Widgets widgets)
    if(widgets)
      target_precompile_headers(${target} REUSE_FROM qvr_pch_widgets)
      continue()
    endif()
    qvr_compiles_with(${target} Qt6::Core core)
    if(core)
      target_precompile_headers(${target} REUSE_FROM qvr_pch_qt)
    else()
      target_precompile_headers(${target} REUSE_FROM qvr_pch_std)
    endif()
  endforeach()
endfunction()
