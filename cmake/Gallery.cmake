# Programs that link the shared JUCE target like the JUCE-side tests do (module headers and macros
# re-exported, modules compiled only once, inside the shared target): the off-screen gallery of
# editor views and the benchmarks of the editor's painting.

function(vantorel_link_shared_code target)
  target_include_directories(${target} PRIVATE
    $<TARGET_PROPERTY:Vantorel,INCLUDE_DIRECTORIES> ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Vantorel,COMPILE_DEFINITIONS>)
  target_compile_options(${target} PRIVATE ${VANTOREL_WARNING_FLAGS})
  target_link_libraries(${target} PRIVATE Vantorel)
  vantorel_reuse_juce_pch(${target})
endfunction()

# The gallery is built with the tests and never shipped. It paints every registered view into
# build/gallery/*.png (scripts/gallery.sh); CI runs it so that no view fails to paint.
if(VANTOREL_BUILD_TESTS)
  file(GLOB VANTOREL_GALLERY_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/gallery/*.cpp)
  add_executable(vantorel_gallery ${VANTOREL_GALLERY_SOURCES})
  vantorel_link_shared_code(vantorel_gallery)
  vantorel_unity_build(vantorel_gallery 5)
  target_compile_definitions(vantorel_gallery PRIVATE
    VANTOREL_GALLERY_DIR="${CMAKE_BINARY_DIR}/gallery")
  add_test(NAME gallery COMMAND vantorel_gallery ${CMAKE_BINARY_DIR}/gallery)
  # The longest single entry: started first, it runs beside the sharded tests instead of after.
  set_tests_properties(gallery PROPERTIES LABELS "fast" COST 100)
endif()

if(VANTOREL_BUILD_BENCHMARKS)
  file(GLOB VANTOREL_UI_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/ui/*.cpp)
  if(VANTOREL_UI_BENCH_SOURCES)
    # The window's ticks are measured on a display, prepared as the window tests prepare theirs.
    add_executable(vantorel_ui_bench ${VANTOREL_UI_BENCH_SOURCES}
                                     ${CMAKE_SOURCE_DIR}/tests/plugin/bare_display.cpp)
    vantorel_link_shared_code(vantorel_ui_bench)
    target_include_directories(vantorel_ui_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    find_package(X11 REQUIRED)
    target_link_libraries(vantorel_ui_bench PRIVATE benchmark::benchmark X11::X11)
  endif()
endif()

# The idle cost of the standalone instrument's window, measured against a bare framework window
# as the floor (scripts/idle_cost.sh). It needs a display: a virtual one when xvfb-run is there.
if(VANTOREL_BUILD_TESTS)
  add_executable(vantorel_idle_floor ${CMAKE_SOURCE_DIR}/tools/idle_floor/idle_floor.cpp)
  vantorel_link_shared_code(vantorel_idle_floor)
  add_test(NAME idle_window_cost
           COMMAND ${VANTOREL_DISPLAY_LAUNCHER} ${CMAKE_SOURCE_DIR}/scripts/idle_cost.sh
                   $<TARGET_FILE:vantorel_idle_floor>
                   $<TARGET_FILE_DIR:Vantorel_Standalone>/Vantorel)
  # Alone, so the other tests' load does not blur two processes' small CPU times.
  set_tests_properties(idle_window_cost PROPERTIES LABELS "display;idle" TIMEOUT 200
                                                   RUN_SERIAL TRUE)
endif()
