/*
 * Links open scopes into a stack through one static pointer, so they must end in the reverse order
 * of their creation.
 */
#include "tests/support/expected_gl_errors.h"

#include "tavril/render/gl_diagnostics.h"

namespace testsupport {

namespace {

ExpectedGLErrors*& innermost()
{
    static ExpectedGLErrors* scope = nullptr;
    return scope;
}

} // namespace

ExpectedGLErrors::ExpectedGLErrors()
    : m_outer(innermost())
{
    innermost() = this;
}

ExpectedGLErrors::~ExpectedGLErrors()
{
    // Runs while this scope is still the active one.
    tavril::clearGLErrors();
    innermost() = m_outer;
}

ExpectedGLErrors* ExpectedGLErrors::active()
{
    return innermost();
}

} // namespace testsupport
