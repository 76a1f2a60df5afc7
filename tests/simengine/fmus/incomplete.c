/* A library that calls itself an FMU but exports only fmi2Instantiate and
 * fmi3InstantiateCoSimulation, for the refusal of a missing function. */
#include <stddef.h>

void* fmi2Instantiate(void)
{
    return NULL;
}

void* fmi3InstantiateCoSimulation(void)
{
    return NULL;
}
