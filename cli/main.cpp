// vornic: the connector control for scripts and terminals.
#include "commands.h"

int main(int argc, char** argv) {
  return cli::RunVornic(argc, argv);
}
