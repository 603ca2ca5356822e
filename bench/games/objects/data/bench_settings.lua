bench_objects = 100
