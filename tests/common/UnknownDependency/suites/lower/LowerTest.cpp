// A test source of the fixture: configured, never built.
int main() { return 0; }
