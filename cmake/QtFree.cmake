# The Qt-free rule: the core libraries (and the CLI) must never pull in Qt, neither directly nor through any
# library they link, so that the CLI and the core tests never load Qt.
#
# vv_forbid_qt(target) puts a target under the rule. The check itself runs once the top CMakeLists.txt has been
# read, when every target_link_libraries() call is known (also those made after vv_forbid_qt): it follows the
# whole link graph from each such target, through LINK_LIBRARIES and INTERFACE_LINK_LIBRARIES of every target it
# reaches (aliases resolved, $<LINK_ONLY:...> and other generator expressions looked into), and fails the
# configure with the path by which a target reaches Qt.

function(vv_forbid_qt target)
  set_property(GLOBAL APPEND PROPERTY VV_QT_FREE_TARGETS ${target})
  get_property(_scheduled GLOBAL PROPERTY VV_QT_FREE_CHECK_SCHEDULED)
  if(NOT _scheduled)
    set_property(GLOBAL PROPERTY VV_QT_FREE_CHECK_SCHEDULED TRUE)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _vv_check_qt_free)
  endif()
endfunction()

# Whether one link item names Qt: a Qt target (Qt6::Widgets, Qt::Core), a Qt library file or a -lQt6... flag,
# also inside a generator expression.
function(_vv_names_qt item out)
  if(item MATCHES "(^|[^A-Za-z0-9_])Qt[0-9]*::" OR item MATCHES "(^|/)libQt[0-9]+[A-Za-z]*\\.(so|a)"
     OR item MATCHES "(^|[^A-Za-z0-9_])-lQt[0-9]+")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The targets that one link item can bring in: the item itself when it is a target (an alias resolved), or
# every target named inside a generator expression ($<LINK_ONLY:vv_x>, $<$<CONFIG:Debug>:vv_y>). Items that
# name no target (system libraries, flags) bring in nothing further.
function(_vv_link_item_targets item out)
  set(_found)
  if(item MATCHES "\\$<")
    string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)*" _names "${item}")
  else()
    set(_names "${item}")
  endif()
  foreach(_name IN LISTS _names)
    if(TARGET "${_name}")
      get_target_property(_aliased "${_name}" ALIASED_TARGET)
      if(_aliased)
        list(APPEND _found "${_aliased}")
      else()
        list(APPEND _found "${_name}")
      endif()
    endif()
  endforeach()
  set(${out} "${_found}" PARENT_SCOPE)
endfunction()

# Sets `out` to the path from `target` to Qt ("vv_a -> vv_b -> Qt6::Widgets"), empty when it reaches none.
# Breadth first, so the path given is a shortest one.
function(_vv_path_to_qt target out)
  set(_queue "${target}")
  set(_paths "${target}")
  set(_seen "${target}")
  while(_queue)
    list(POP_FRONT _queue _t)
    list(POP_FRONT _paths _path)
    set(_items)
    foreach(_property IN ITEMS LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(_libs "${_t}" ${_property})
      if(_libs)
        list(APPEND _items ${_libs})
      endif()
    endforeach()
    foreach(_item IN LISTS _items)
      if(_item MATCHES "^::@") # the directory markers of links made in another directory
        continue()
      endif()
      _vv_names_qt("${_item}" _is_qt)
      if(_is_qt)
        set(${out} "${_path} -> ${_item}" PARENT_SCOPE)
        return()
      endif()
      _vv_link_item_targets("${_item}" _next)
      foreach(_n IN LISTS _next)
        if(NOT _n IN_LIST _seen)
          list(APPEND _seen "${_n}")
          list(APPEND _queue "${_n}")
          list(APPEND _paths "${_path} -> ${_n}")
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${out} "" PARENT_SCOPE)
endfunction()

function(_vv_check_qt_free)
  get_property(_targets GLOBAL PROPERTY VV_QT_FREE_TARGETS)
  set(_faults)
  foreach(_target IN LISTS _targets)
    if(NOT TARGET ${_target})
      list(APPEND _faults "vv_forbid_qt: ${_target} is no target")
      continue()
    endif()
    _vv_path_to_qt(${_target} _path)
    if(_path)
      # The path on a line of its own, indented, so that CMake does not wrap it.
      list(APPEND _faults "${_target} is part of the Qt-free core but links Qt:\n  ${_path}")
    endif()
  endforeach()
  if(_faults)
    list(JOIN _faults "\n" _text)
    message(FATAL_ERROR "${_text}")
  endif()
endfunction()
