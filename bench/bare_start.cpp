// A program that does nothing: what starting a static process costs, for the
// benchmarks of the kit's whole programs to be read against.
int main() { return 0; }
