// Linked into the test binaries whose tests open windows: their processes let the
// user interface's pending one-shot deferrals run out before exiting.
extern const bool tonvikTestSuiteOpensWindows = true;
