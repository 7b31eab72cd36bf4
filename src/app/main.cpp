#include "Startup.h"
#include "cli/CommandLine.h"
#include "db/PageCipher.h"

int main(int argc, char** argv)
{
    // The page cipher goes in before any connection exists, so no other thread can be reading the
    // engine's table of cipher functions while it is replaced.
    pagecipher::install();
    // With the command line's arguments the program works in the terminal and opens no window.
    if (cli::wanted(argc, argv))
        return cli::run(argc, argv);
    return Startup::run(argc, argv);
}
