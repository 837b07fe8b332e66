# Received data typed through XTest against xdotool on the same virtual display (included
# from bench/CMakeLists.txt).
if(TARGET vornic_connector_core AND TARGET vornic_test_x)
  add_executable(vornic-bench-keystrokes keystroke_bench.cpp)
  target_link_libraries(vornic-bench-keystrokes PRIVATE vornic_bench_lines vornic_connector_core
                        vornic_test_x)
endif()
