#include <cstdio>

int main(int argc, char *argv[])
{
    (void)argc;
    fprintf(stderr, "usage: %s [options] [stack or script file] [arguments]\n", argv[0]);
    return 0;
}
