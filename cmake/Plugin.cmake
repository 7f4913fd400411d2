# The JUCE side: one shared-code target ("Vantorel") holds the JUCE modules and the shell, editor
# and audio host sources. The VST3 and Standalone wrappers and the JUCE-side tests all link that
# one target, so JUCE compiles once per build.
find_package(JUCE CONFIG REQUIRED)
# The framework's module files, which the shared-code target compiles.
file(GLOB VANTOREL_JUCE_MODULE_SOURCES ${JUCE_MODULES_DIR}/*/*.cpp)

set(VANTOREL_ICON ${CMAKE_SOURCE_DIR}/resources/vantorel-icon.png)

juce_add_plugin(Vantorel
  PRODUCT_NAME "Vantorel"
  COMPANY_NAME "Vantorel"
  BUNDLE_ID "com.vantorel.vantorel"
  VERSION 1.0.6
  PLUGIN_MANUFACTURER_CODE Vtor
  PLUGIN_CODE Vtqy
  FORMATS VST3 Standalone
  IS_SYNTH TRUE
  NEEDS_MIDI_INPUT TRUE
  NEEDS_MIDI_OUTPUT FALSE
  IS_MIDI_EFFECT FALSE
  EDITOR_WANTS_KEYBOARD_FOCUS TRUE
  VST3_CATEGORIES Instrument Synth
  ICON_BIG ${VANTOREL_ICON}
  COPY_PLUGIN_AFTER_BUILD FALSE)

file(GLOB_RECURSE VANTOREL_SHELL_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/src/plugin/*.cpp
     ${CMAKE_SOURCE_DIR}/src/desktop/*.cpp
     ${CMAKE_SOURCE_DIR}/src/ui/*.cpp)
# The rack arrangement has its own library (vantorel_rack_layout); linking it keeps those files
# compiled once.
list(REMOVE_ITEM VANTOREL_SHELL_SOURCES ${VANTOREL_RACK_LAYOUT_SOURCES})
target_sources(Vantorel PRIVATE ${VANTOREL_SHELL_SOURCES})
# The editor's files share large headers (the window, the workspace, the framework): compiled a
# few at a time, those parse once per batch. The framework's own module files are batches already.
if(VANTOREL_UNITY_BUILD)
  set_target_properties(Vantorel PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  set_source_files_properties(${VANTOREL_JUCE_MODULE_SOURCES} PROPERTIES
                              SKIP_UNITY_BUILD_INCLUSION ON)
endif()

# Embedded resources, one set per kind. The bank's order is the order of this list, which is the
# order in which the sounds appear everywhere in the instrument.
set(VANTOREL_FACTORY_BANK
    Glass-morph TINEKEYS FM_Bell grit slowmotion keys lush Shimmer MUTANT pad_warm pad_cloud
    PadDark pluck_seq pluck Lantern saw_bass arp_sparkle pad_wide SawStack squares Stab drift_2
    drift)
set(VANTOREL_FACTORY_FILES "")
foreach(sound ${VANTOREL_FACTORY_BANK})
  list(APPEND VANTOREL_FACTORY_FILES ${CMAKE_SOURCE_DIR}/resources/factory/${sound}.vantorel)
endforeach()
juce_add_binary_data(vantorel_preset_data
  NAMESPACE VantorelPresetData
  HEADER_NAME vantorel_preset_data.h
  SOURCES ${VANTOREL_FACTORY_FILES})
juce_add_binary_data(vantorel_model_data
  NAMESPACE VantorelModelData
  HEADER_NAME vantorel_model_data.h
  SOURCES ${CMAKE_SOURCE_DIR}/resources/modelling/plucked_body.vantorel
          ${CMAKE_SOURCE_DIR}/resources/modelling/plucked_body.vnmodel)
juce_add_binary_data(vantorel_brand_data
  NAMESPACE VantorelBrandData
  HEADER_NAME vantorel_brand_data.h
  SOURCES ${VANTOREL_ICON})

target_compile_definitions(Vantorel
  PUBLIC
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

target_include_directories(Vantorel PUBLIC ${CMAKE_SOURCE_DIR}/src)

target_link_libraries(Vantorel
  PRIVATE
    vantorel_preset_data
    vantorel_model_data
    vantorel_brand_data
    juce::juce_audio_utils
    juce::juce_audio_processors
    juce::juce_audio_devices
    juce::juce_audio_formats
    juce::juce_gui_extra
  PUBLIC
    vantorel_model
    vantorel_rack_layout
    juce::juce_recommended_config_flags)

# Outside XML (layout files, presets, lists) is read with expat.
find_package(EXPAT REQUIRED)
target_link_libraries(Vantorel PRIVATE EXPAT::EXPAT)

# Own sources are warning-clean; JUCE's module sources are not ours to mend and stay quiet. (The
# warnings are target options, not per-file ones, so that the own sources can be batched.)
target_compile_options(Vantorel PRIVATE ${VANTOREL_WARNING_FLAGS})
set_source_files_properties(${VANTOREL_JUCE_MODULE_SOURCES} PROPERTIES COMPILE_OPTIONS "-w")

# Parsing the framework's headers is most of the compile time of every JUCE-side file, so the own
# sources share one precompiled header of them. JUCE's module sources configure the framework
# before including it and must keep reading the headers themselves.
set(VANTOREL_JUCE_PCH_HEADERS
    <juce_audio_utils/juce_audio_utils.h>
    <juce_audio_processors/juce_audio_processors.h>
    <juce_audio_devices/juce_audio_devices.h>
    <juce_gui_basics/juce_gui_basics.h>)
if(VANTOREL_PRECOMPILED_HEADERS)
  target_precompile_headers(Vantorel PRIVATE ${VANTOREL_JUCE_PCH_HEADERS})
  set_source_files_properties(${VANTOREL_JUCE_MODULE_SOURCES} PROPERTIES
                              SKIP_PRECOMPILE_HEADERS ON)
endif()

# The JUCE-side programs (tests, gallery, editor benchmarks, idle floor, fuzz replays) compile with
# the same flags as each other, so they reuse precompiled headers built once here: one of the
# framework, and one of the framework and GoogleTest for the tests. A header counts as different
# when a macro differs (GoogleTest's targets define GTEST_HAS_PTHREAD), hence two.
function(vantorel_add_pch_holder name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "WITH_GTEST" "" "")
  # Compiled the way executables are (-fPIE, not -fPIC): compilers refuse a precompiled header
  # built otherwise. An object library, never linked: the framework's headers define objects
  # whose code lives in the shared target.
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/${name}.cpp
       CONTENT "// Carries a precompiled header.\n")
  add_library(${name} OBJECT ${CMAKE_BINARY_DIR}/${name}.cpp)
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${name} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
  target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:Vantorel,INCLUDE_DIRECTORIES>)
  target_compile_definitions(${name} PRIVATE $<TARGET_PROPERTY:Vantorel,COMPILE_DEFINITIONS>)
  target_compile_options(${name} PRIVATE ${VANTOREL_WARNING_FLAGS} ${VANTOREL_NUMERIC_FLAGS})
  target_link_libraries(${name} PRIVATE juce::juce_recommended_config_flags)
  set(headers ${VANTOREL_JUCE_PCH_HEADERS})
  if(arg_WITH_GTEST)
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
    list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()
if(VANTOREL_PRECOMPILED_HEADERS)
  vantorel_add_pch_holder(vantorel_juce_pch)
  if(VANTOREL_BUILD_TESTS)
    vantorel_add_pch_holder(vantorel_juce_test_pch WITH_GTEST)
  endif()
endif()

# Gives a JUCE-side program the shared precompiled header (when it is on); TESTS picks the one
# with GoogleTest.
function(vantorel_reuse_juce_pch target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "TESTS" "" "")
  if(VANTOREL_PRECOMPILED_HEADERS)
    if(arg_TESTS)
      target_precompile_headers(${target} REUSE_FROM vantorel_juce_test_pch)
    else()
      target_precompile_headers(${target} REUSE_FROM vantorel_juce_pch)
    endif()
  endif()
endfunction()

if(VANTOREL_BUILD_TESTS)
  # Fuzz targets of readers on the JUCE side replay their corpus like the model's do, but link the
  # shared-code target, with its module headers and macros re-exported as for the tests.
  file(GLOB VANTOREL_JUCE_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/layout_*_fuzz.cpp
       ${CMAKE_SOURCE_DIR}/fuzz/model_recipe_fuzz.cpp
       ${CMAKE_SOURCE_DIR}/fuzz/chord_*_fuzz.cpp
       ${CMAKE_SOURCE_DIR}/fuzz/user_presets_fuzz.cpp)
  foreach(fuzz_source ${VANTOREL_JUCE_FUZZ_SOURCES})
    get_filename_component(fuzz_name ${fuzz_source} NAME_WE)
    vantorel_fuzz_programs(${fuzz_name} programs)
    foreach(program ${programs})
      add_executable(${program} ${fuzz_source})
      target_include_directories(${program} PRIVATE
        $<TARGET_PROPERTY:Vantorel,INCLUDE_DIRECTORIES>)
      target_compile_definitions(${program} PRIVATE
        $<TARGET_PROPERTY:Vantorel,COMPILE_DEFINITIONS>)
      target_compile_options(${program} PRIVATE ${VANTOREL_WARNING_FLAGS})
      target_link_libraries(${program} PRIVATE Vantorel)
      vantorel_link_fuzz_driver(${program})
      vantorel_reuse_juce_pch(${program})
    endforeach()
    vantorel_fuzz_replay_test(${fuzz_name})
  endforeach()
endif()

# The JUCE-side tests link the same shared-code target. The module headers and macros are
# re-exported explicitly, as the plug-in wrappers do, so that the module sources stay compiled
# only once, inside the shared-code target.
if(VANTOREL_BUILD_TESTS)
  file(GLOB_RECURSE VANTOREL_SHELL_TEST_SOURCES CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/tests/plugin/*.cpp
       ${CMAKE_SOURCE_DIR}/tests/desktop/*.cpp
       ${CMAKE_SOURCE_DIR}/tests/ui/*.cpp)
  # The rack arrangement's tests run in their own plain executable (layout_tests).
  list(REMOVE_ITEM VANTOREL_SHELL_TEST_SOURCES ${VANTOREL_RACK_LAYOUT_TEST_SOURCES})
  add_executable(vantorel_shell_tests ${VANTOREL_SHELL_TEST_SOURCES})
  target_include_directories(vantorel_shell_tests PRIVATE
    $<TARGET_PROPERTY:Vantorel,INCLUDE_DIRECTORIES> ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(vantorel_shell_tests PRIVATE
    $<TARGET_PROPERTY:Vantorel,COMPILE_DEFINITIONS>
    VANTOREL_VST3_BUNDLE="${CMAKE_BINARY_DIR}/Vantorel_artefacts/$<CONFIG>/VST3/Vantorel.vst3"
    VANTOREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_compile_options(vantorel_shell_tests PRIVATE -Wall -Wextra)
  find_package(X11 REQUIRED)
  target_link_libraries(vantorel_shell_tests PRIVATE Vantorel GTest::gtest GTest::gmock X11::X11)
  vantorel_reuse_juce_pch(vantorel_shell_tests TESTS)
  vantorel_unity_build(vantorel_shell_tests 8)
  # The bare display test talks to X11 itself, whose macros (KeyPress, Status, None) would rename
  # the framework's and the editor's own names in the files batched after it.
  set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/plugin/bare_display.cpp
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  if(VANTOREL_PRECOMPILED_HEADERS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports libstdc++'s own inlined string copies as out of bounds once <string> comes
    # from the precompiled header (its system-header exemption is lost there); the same test
    # files compile without the warning when the header is parsed normally.
    target_compile_options(vantorel_shell_tests PRIVATE -Wno-array-bounds -Wno-stringop-overflow
                           -Wno-stringop-overread)
  endif()
  add_dependencies(vantorel_shell_tests Vantorel_VST3)
  vantorel_add_gtest_shards(shell_tests 6 40
    COMMAND vantorel_shell_tests --gtest_filter=-*Slow*:*.Slow*:*Display*:*.Display*
    PROPERTIES LABELS "fast")
  vantorel_add_gtest_shards(shell_tests_slow 3 60
    COMMAND vantorel_shell_tests --gtest_filter=*Slow*:*.Slow*:-*Display*:*.Display*
    PROPERTIES LABELS "slow" TIMEOUT 600)
  # Tests named "Display" open real windows: they run on a virtual display when xvfb-run is
  # there (as in CI), else on whatever display the session has.
  find_program(VANTOREL_XVFB_RUN xvfb-run)
  if(VANTOREL_XVFB_RUN)
    set(VANTOREL_DISPLAY_LAUNCHER ${VANTOREL_XVFB_RUN} -a)
  endif()
  add_test(NAME shell_tests_display
           COMMAND ${VANTOREL_DISPLAY_LAUNCHER} $<TARGET_FILE:vantorel_shell_tests>
                   --gtest_filter=*Display*:*.Display*)
  set_tests_properties(shell_tests_display PROPERTIES LABELS "fast;display" TIMEOUT 300 COST 20)
endif()

