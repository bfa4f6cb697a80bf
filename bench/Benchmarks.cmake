# One hollvane_add_benchmark line per benchmark binary.
hollvane_add_benchmark(filter_chain FilterChainBench.cpp)
hollvane_add_benchmark(refine_design RefineDesignBench.cpp)
hollvane_add_benchmark(slot_design SlotDesignBench.cpp)
hollvane_add_benchmark(audio_path AudioPathBench.cpp)
