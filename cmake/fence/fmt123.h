#error "fmt123.h belongs to src/platform"
