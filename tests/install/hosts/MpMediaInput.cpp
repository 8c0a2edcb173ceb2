#include <avEditor.h>
#include <avMediaInput.h>

#include <cstdio>

int main() {
    // An empty description opens nothing; the call only has to link and return.
    avMediainputfile* file = avMedia_ParseInputFileSimple("");
    if (file)
        avMedia_CloseInputFile(file);
    std::puts("host ok");
    return 0;
}
