// Compiles the test binaries' shared precompiled header with their own flags.
int main() { return 0; }
