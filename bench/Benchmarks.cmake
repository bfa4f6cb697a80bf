# One hollvane_add_benchmark line per benchmark binary.
