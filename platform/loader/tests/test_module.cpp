// A tiny shared object for the loader's tests.
extern "C" int VokTestAdd(int a, int b) { return a + b; }
extern "C" const char* VokTestName() { return "test module"; }
