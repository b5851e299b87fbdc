#include "app/program.h"

int main(int argc, char** argv) { return chat3::host_main(argc, argv); }
