#include "cmd/interpreter.h"

int main(int argc, char** argv) { return diskcat::cmd::InterpreterMain(argc, argv); }
