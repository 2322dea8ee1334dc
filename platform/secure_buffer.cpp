#include "secure_buffer.h"

#include <cstring>

void SecureZero(void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return;
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    while (size-- != 0)
        *p++ = 0;
}
