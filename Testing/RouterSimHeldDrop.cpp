// A held line let go with its link down.
#include "Testing/RouterSimImpl.h"

namespace routersim {

void Simulator::DropHeld()
{
    {
        std::lock_guard<std::mutex> g(impl_->mu);
        if (!impl_->holding)
            return;
        impl_->dropHeld = true;
        impl_->holdAt.clear();
        impl_->holding = false;
    }
    impl_->cv.notify_all();
}

bool Simulator::Impl::TakeHeldDrop()
{
    std::lock_guard<std::mutex> g(mu);
    if (!dropHeld)
        return false;
    dropHeld = false;
    return true;
}

} // namespace routersim
