bench_objects = 100
bench_picture = "sprite.png"
bench_mode = "objects"
