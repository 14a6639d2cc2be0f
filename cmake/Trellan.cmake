# trellan_library(NAME [STATIC|SHARED|MODULE] [DEPS dep...])
# Sources: NAME/*.cpp (tests/ and bench/ excluded). Include root: the repository.
function(trellan_library name)
  cmake_parse_arguments(T "STATIC;SHARED;MODULE" "" "DEPS;SOURCES" ${ARGN})
  set(kind SHARED)
  if(T_STATIC)
    set(kind STATIC)
  elseif(T_MODULE)
    set(kind MODULE)
  endif()
  if(T_SOURCES)
    set(srcs ${T_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(${name} ${kind} ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(T_DEPS)
    target_link_libraries(${name} PUBLIC ${T_DEPS})
  endif()
endfunction()

# trellan_tests(NAME DEPS dep... [ENV VAR=value...]): each NAME/tests/*_test.cpp becomes its own
# GoogleTest program NAME_<stem>; other .cpp files in NAME/tests are shared test support linked into
# each. ENV: more environment of every test.
function(trellan_tests name)
  if(NOT TRELLAN_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "DEPS;ENV" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  set(support ${all})
  if(tests)
    list(REMOVE_ITEM support ${tests})
  endif()
  foreach(src ${tests})
    get_filename_component(stem ${src} NAME_WE)
    set(exe ${name}_${stem})
    add_executable(${exe} ${src} ${support})
    target_link_libraries(${exe} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
    target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_compile_definitions(${exe} PRIVATE
      TRELLAN_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TRELLAN_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${name}."
      PROPERTIES ENVIRONMENT "TRELLAN_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
    if(T_ENV)
      # A list does not pass through the discovery's properties: set it on the discovered tests.
      set(env "TRELLAN_BIN_DIR=${CMAKE_BINARY_DIR}/bin;${T_ENV}")
      set(envfile ${CMAKE_CURRENT_BINARY_DIR}/${exe}_env.cmake)
      file(WRITE ${envfile} "foreach(t \${${exe}_TESTS})\n"
                            "  set_tests_properties(\"\${t}\" PROPERTIES ENVIRONMENT [==[${env}]==])\n"
                            "endforeach()\n")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${envfile})
    endif()
  endforeach()
endfunction()

# trellan_bench(NAME DEPS dep...): NAME/bench/*.cpp into NAME_bench (Google Benchmark, run by hand).
function(trellan_bench name)
  if(NOT TRELLAN_BENCH)
    return()
  endif()
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name}_bench ${srcs})
  target_link_libraries(${name}_bench PRIVATE ${T_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name}_bench PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# trellan_plugin(TARGET): a plug-in library (COM server) named without prefix, listed in
# bin/trellan.plugins so that `trellan --register` registers it.
function(trellan_plugin target)
  set_target_properties(${target} PROPERTIES PREFIX "")
  set_property(GLOBAL APPEND PROPERTY TRELLAN_PLUGINS ${target})
endfunction()

function(trellan_write_plugin_list)
  get_property(plugins GLOBAL PROPERTY TRELLAN_PLUGINS)
  set(content "# Plug-ins registered by `trellan --register`, one file of this folder a line.\n")
  foreach(p ${plugins})
    string(APPEND content "$<TARGET_FILE_NAME:${p}>\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/bin/trellan.plugins CONTENT "${content}")
endfunction()

# trellan_resources(TARGET [FAMILY wren|heron] [STRINGS file...] [PICTURES manifest...]
#                   [WINDOWS file...] [OWN_STRINGS file...] [OWN_PICTURES manifest...]
#                   [OWN_WINDOWS file...]): the resources of a resource module, made at build time
# beside its library: the string files joined (later lines win) into "<library>.strings"; the
# pictures of the manifests painted into "<library>.res/"; and the window resource files (dialogs,
# menus, pictures; Window/ResourceFormat.md) joined with the painted pictures into
# "<library>.rc.json" (a later file's entry of the same id wins), with the family's control
# overrides applied. OWN_ files are the deliverables' own: an id two of them give, or one of them
# and a base file, fails the build, as does a picture control that names no picture or one the
# module lacks. An edited file reaches the module at the next build of anything that needs it.
function(trellan_resources target)
  cmake_parse_arguments(T "" "FAMILY" "STRINGS;PICTURES;WINDOWS;OWN_STRINGS;OWN_PICTURES;OWN_WINDOWS" ${ARGN})
  if(NOT T_FAMILY)
    set(T_FAMILY wren)
  endif()
  get_target_property(prefix ${target} PREFIX)
  if(NOT prefix AND NOT prefix STREQUAL "")
    set(prefix ${CMAKE_SHARED_LIBRARY_PREFIX})
  endif()
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "MODULE_LIBRARY")
    set(suffix ${CMAKE_SHARED_MODULE_SUFFIX})
  else()
    set(suffix ${CMAKE_SHARED_LIBRARY_SUFFIX})
  endif()
  set(libname ${prefix}${target}${suffix})
  set(libfile ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/${libname})
  set(outputs "")
  if(T_STRINGS OR T_OWN_STRINGS)
    set(own "")
    foreach(f ${T_OWN_STRINGS})
      list(APPEND own --own ${f})
    endforeach()
    add_custom_command(OUTPUT ${libfile}.strings
      COMMAND trellan_strjoin ${libfile}.strings ${T_STRINGS} ${own}
      DEPENDS ${T_STRINGS} ${T_OWN_STRINGS} trellan_strjoin VERBATIM)
    list(APPEND outputs ${libfile}.strings)
  endif()
  if(T_PICTURES OR T_OWN_PICTURES OR T_WINDOWS OR T_OWN_WINDOWS)
    set(commands "")
    set(manifests "")
    foreach(m ${T_PICTURES})
      list(APPEND commands COMMAND trellan_paint ${m} ${libfile}.res)
      list(APPEND manifests --pictures ${m})
    endforeach()
    foreach(m ${T_OWN_PICTURES})
      list(APPEND commands COMMAND trellan_paint ${m} ${libfile}.res)
      list(APPEND manifests --own-pictures ${m})
    endforeach()
    set(own "")
    foreach(f ${T_OWN_WINDOWS})
      list(APPEND own --own ${f})
    endforeach()
    add_custom_command(OUTPUT ${libfile}.rc.json
      ${commands}
      COMMAND trellan_rcjoin ${libfile}.rc.json ${libname}.res --family ${T_FAMILY} ${manifests} ${T_WINDOWS} ${own}
      DEPENDS ${T_PICTURES} ${T_OWN_PICTURES} ${T_WINDOWS} ${T_OWN_WINDOWS} trellan_paint trellan_rcjoin VERBATIM)
    list(APPEND outputs ${libfile}.rc.json)
  endif()
  if(outputs)
    add_custom_target(${target}_resources ALL DEPENDS ${outputs})
    add_dependencies(${target} ${target}_resources)
  endif()
endfunction()

# trellan_declare_resources(OWNER [MONITOR] FILES file...): a deliverable's resources, declared
# once (paths relative to its folder): dialog templates "*.rc.json", strings "*.strings", picture
# manifests "*pictures.txt" and help sections "*.help.rtf". The build joins them into both
# product packages, and with MONITOR into the common module too. "*.wren.strings" and
# "*.heron.strings" go to that family's package alone. A declared file that is missing, or a
# resource file of the folder's res/ that is not declared, stops the configuration.
function(trellan_declare_resources owner)
  cmake_parse_arguments(T "MONITOR" "" "FILES" ${ARGN})
  set(declared "")
  foreach(f ${T_FILES})
    get_filename_component(path ${f} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "${owner}: the declared resource ${f} does not exist")
    endif()
    list(APPEND declared ${path})
    if(path MATCHES "\\.rc\\.json$")
      set(kinds WINDOWS)
    elseif(path MATCHES "\\.wren\\.strings$")
      set(kinds WREN_STRINGS)
    elseif(path MATCHES "\\.heron\\.strings$")
      set(kinds HERON_STRINGS)
    elseif(path MATCHES "\\.strings$")
      set(kinds WREN_STRINGS HERON_STRINGS)
    elseif(path MATCHES "pictures\\.txt$")
      set(kinds PICTURES)
    elseif(path MATCHES "\\.help\\.rtf$")
      set(kinds HELP)
    else()
      message(FATAL_ERROR "${owner}: ${f} is no resource kind (*.rc.json, *.strings, *pictures.txt, *.help.rtf)")
    endif()
    foreach(k ${kinds})
      set_property(GLOBAL APPEND PROPERTY TRELLAN_PACKAGE_${k} ${path})
      if(T_MONITOR)
        set_property(GLOBAL APPEND PROPERTY TRELLAN_COMMON_${k} ${path})
      endif()
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
  endforeach()
  file(GLOB present CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/res/*.rc.json ${CMAKE_CURRENT_SOURCE_DIR}/res/*.strings
       ${CMAKE_CURRENT_SOURCE_DIR}/res/*pictures.txt ${CMAKE_CURRENT_SOURCE_DIR}/res/*.help.rtf)
  foreach(f ${present})
    if(NOT f IN_LIST declared)
      file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${f})
      message(FATAL_ERROR "${owner}: ${rel} is a resource that is not declared")
    endif()
  endforeach()
endfunction()

# trellan_package_resources(TARGET FAMILY wren|heron|common [STRINGS file...] [PICTURES manifest...]
# [WINDOWS file...]): a resource module's own resources (base layer, later wins) followed by every
# deliverable's declared ones for that family or, for "common", the monitor's (each id once: a
# deliverable's picture never replaces the package's or another deliverable's).
function(trellan_package_resources target)
  cmake_parse_arguments(T "" "FAMILY" "STRINGS;PICTURES;WINDOWS" ${ARGN})
  if(T_FAMILY STREQUAL "common")
    set(scope COMMON)
    set(family wren)
  else()
    set(scope PACKAGE)
    set(family ${T_FAMILY})
  endif()
  string(TOUPPER ${family} FAMILY)
  get_property(strings GLOBAL PROPERTY TRELLAN_${scope}_${FAMILY}_STRINGS)
  get_property(windows GLOBAL PROPERTY TRELLAN_${scope}_WINDOWS)
  get_property(pictures GLOBAL PROPERTY TRELLAN_${scope}_PICTURES)
  trellan_resources(${target} FAMILY ${family}
    STRINGS ${T_STRINGS} OWN_STRINGS ${strings}
    PICTURES ${T_PICTURES} OWN_PICTURES ${pictures}
    WINDOWS ${T_WINDOWS} OWN_WINDOWS ${windows})
endfunction()

# trellan_stage(NAME [MONITOR] [DEPS dep...] [RESOURCES file...] [TEST_DEPS dep...]): a deliverable
# of the wizard or the monitor. Its states and pages (NAME/*.cpp but Plugin.cpp) build the shared
# library NAME_pages, which the plug-in NAME (NAME/Plugin.cpp, registered by `trellan --register`)
# and the tests (NAME/tests, with the page harness, Qt offscreen) link. RESOURCES: as
# trellan_declare_resources.
function(trellan_stage name)
  cmake_parse_arguments(T "MONITOR" "" "DEPS;RESOURCES;TEST_DEPS" ${ARGN})
  set(plugin_src ${CMAKE_CURRENT_SOURCE_DIR}/Plugin.cpp)
  if(NOT EXISTS ${plugin_src})
    message(FATAL_ERROR "${name}: a deliverable's plug-in is its Plugin.cpp")
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(REMOVE_ITEM srcs ${plugin_src})
  trellan_library(${name}_pages SHARED SOURCES ${srcs} DEPS ${T_DEPS} Wizcore Hubcore Widgetry Window Localsys Devstore
                  Parcelo Platform)
  add_library(${name} MODULE ${plugin_src})
  target_link_libraries(${name} PRIVATE ${name}_pages)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  trellan_plugin(${name})
  if(T_RESOURCES)
    if(T_MONITOR)
      trellan_declare_resources(${name} MONITOR FILES ${T_RESOURCES})
    else()
      trellan_declare_resources(${name} FILES ${T_RESOURCES})
    endif()
  endif()
  trellan_tests(${name} DEPS ${name}_pages TrellanPageHarness ${T_TEST_DEPS} ENV QT_QPA_PLATFORM=offscreen)
  if(TRELLAN_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
    foreach(src ${tests})
      get_filename_component(stem ${src} NAME_WE)
      add_dependencies(${name}_${stem} ${name} Wrenpack Heronpack Uiassets trellan_help trellan)
    endforeach()
  endif()
  trellan_bench(${name} DEPS ${name}_pages TrellanHost)
endfunction()

# trellan_fuzz(NAME SOURCES src... DEPS dep...): libFuzzer program fuzz_NAME; seeds fuzz/corpus/NAME/.
function(trellan_fuzz name)
  if(NOT TRELLAN_FUZZ)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  set(exe fuzz_${name})
  add_executable(${exe} ${T_SOURCES})
  target_link_libraries(${exe} PRIVATE ${T_DEPS} Threads::Threads)
  target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  set_property(GLOBAL APPEND PROPERTY TRELLAN_FUZZ_TARGETS
    "${CMAKE_BINARY_DIR}/fuzz/${exe}\t${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name}\t${CMAKE_CURRENT_SOURCE_DIR}/fuzz/regressions/${name}")
endfunction()
