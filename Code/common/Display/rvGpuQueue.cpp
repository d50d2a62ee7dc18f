/*
 * Keeps one GL fence as the mark that Wait and Drop share; each Wait that is not stopped drops the
 * mark it waited on and sets a new one.
 */
#include "Display/rvGpuQueue.h"

#include <epoxy/gl.h>

namespace
{
GLsync g_pMark = nullptr;
}

bool rvGpuQueue::Wait(bool (*pfnStopAsked)())
{
    if (!g_pMark) g_pMark = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    bool stop = false;
    // A mark that glFenceSync did not make is not waited for.
    while (g_pMark &&
           glClientWaitSync(g_pMark, GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64(kPiece * 1e9)) == GL_TIMEOUT_EXPIRED)
        if ((stop = pfnStopAsked && pfnStopAsked())) break;
    Drop();
    if (!stop) g_pMark = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    return stop;
}

void rvGpuQueue::Drop()
{
    if (g_pMark) glDeleteSync(g_pMark);
    g_pMark = nullptr;
}
