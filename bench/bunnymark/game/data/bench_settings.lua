bench_sprites = 1000
