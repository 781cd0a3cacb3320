// korvane-check-assets [DIR]: loads every template and configuration asset below DIR (default:
// the asset root) and exits non-zero with the first error.

#include <iostream>
#include <string>

#include "engine/resources/CheckAssets.h"
#include "engine/resources/Resources.h"

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h"))) {
        std::cerr << "usage: korvane-check-assets [DIR]\n";
        return argc > 2 ? 2 : 0;
    }
    const std::string dir = argc == 2 ? argv[1] : engine::Resources::Root();
    return engine::CheckAssets(dir, std::cerr, &std::cout);
}
