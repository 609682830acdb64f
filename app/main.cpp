/*
 * Passes the command line to orrelisMain and returns its exit code.
 */
#include "app/shell/orrelis_main.h"

int main(int argc, char** argv)
{
    return orrelisMain(argc, argv);
}
