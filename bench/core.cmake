# Core benchmarks.
