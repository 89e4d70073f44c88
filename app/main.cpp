// zinth: the film and video post-production workstation.
#include "app/program.h"

int main(int argc, char* argv[]) {
    program(argc, argv);
}
