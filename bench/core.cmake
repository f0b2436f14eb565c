# Core benchmarks.
add_executable(hn_core_bench core_bench.cpp hide_bench.cpp recent_bench.cpp)
target_link_libraries(hn_core_bench PRIVATE hn_app benchmark::benchmark benchmark::benchmark_main)
