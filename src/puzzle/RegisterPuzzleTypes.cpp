#include "puzzle/RegisterPuzzleTypes.h"

void RegisterPuzzleTypes(engine::TypeRegistry& r) {
    (void)r;
}
