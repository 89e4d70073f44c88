// zinth: entry point. For now the program greets and leaves; start-up grows here module by module.
#include <cstdio>

int main() {
    std::printf("zinth - film and video post-production workstation\n");
    return 0;
}
