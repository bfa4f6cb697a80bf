# One hollvane_add_benchmark line per benchmark binary.
hollvane_add_benchmark(filter_chain FilterChainBench.cpp)
