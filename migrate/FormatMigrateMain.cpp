// FormatMigrate: no arguments, no output, always exit code 0.
#include "migrate/FormatMigrate.h"

int main() {
    try {
        pallix::migrate::RunFormatMigrate();
    } catch (...) {
        // Nothing is shown; the installation is left as far as it got.
    }
    return 0;
}
