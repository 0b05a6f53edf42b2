// A tiny shared object for the loader's tests: two C entry points (VokTestAdd,
// VokTestName) that the tests bind by name and call after loading it by path.
extern "C" int VokTestAdd(int a, int b) { return a + b; }
extern "C" const char* VokTestName() { return "test module"; }
