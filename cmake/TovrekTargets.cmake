# tovrek_library(<target> DIR <folder> [EXCLUDE <regex>] [DEPS <targets>...])
# A static library of every .cpp in a folder. New source files join the build on the next
# configure, so adding a unit never means editing a CMakeLists.
function(tovrek_library target)
  cmake_parse_arguments(ARG "" "DIR;EXCLUDE" "DEPS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.c)
    if(ARG_EXCLUDE)
      list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
    endif()
  endif()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/skerrow ${PROJECT_SOURCE_DIR}/shared)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/skerrow ${PROJECT_SOURCE_DIR}/shared)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# tovrek_plugin(<name> [SOURCES ...]): one plug-in library, linked to nothing of the program.
# Built as "<name>.so" beside the others so that a model list can name it.
function(tovrek_plugin name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  endif()
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/plugins)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/shared ${PROJECT_SOURCE_DIR}/plugins/common)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  # Code a plug-in takes from static libraries (DEPS) stays its own, exported to nobody.
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
  if(NOT TOVREK_SANITIZE AND NOT TOVREK_FUZZ)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  set_property(GLOBAL APPEND PROPERTY TOVREK_PLUGINS ${name})
endfunction()

# tovrek_exports_plugin_calls(<executable>): the executable tells the plug-in libraries which of
# its calls into them is running (tovrek_plugin_call, looked up at run time by shared/PluginCall.h).
function(tovrek_exports_plugin_calls target)
  target_link_options(${target} PRIVATE -Wl,--export-dynamic-symbol=tovrek_plugin_call)
endfunction()

# tovrek_exports_plugin_reports(<executable>): the executable offers the plug-in libraries its
# reporter (tovrek_report, looked up at run time by shared/PluginReport.h) and its call serial,
# and nothing else.
function(tovrek_exports_plugin_reports target)
  target_link_options(${target} PRIVATE -Wl,--export-dynamic-symbol=tovrek_report)
  tovrek_exports_plugin_calls(${target})
endfunction()
