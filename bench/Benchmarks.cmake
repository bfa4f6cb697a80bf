# One hollvane_add_benchmark line per benchmark binary.
hollvane_add_benchmark(filter_chain FilterChainBench.cpp)
hollvane_add_benchmark(refine_design RefineDesignBench.cpp)
