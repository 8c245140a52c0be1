/*
 * Hands the command line to KitchenSimMain and returns its exit code.
 */
#include "tools/KitchenSim.h"

int main(int argc, char** argv)
{
    return pallix::sim::KitchenSimMain(argc, argv);
}
