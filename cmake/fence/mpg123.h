#error "mpg123.h belongs to src/platform"
