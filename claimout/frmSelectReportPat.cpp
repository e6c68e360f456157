// The print and output hub screen.
namespace tvn::claimout {
}
