# A router straight from the factory: DNS answer and HTTP set-up server, no login on the vty lines.
factory_fresh=yes
discovery_host=router.setup
router_address=127.0.0.1
# Reached on loopback, an address of none of its ports: the LAN address a setup gives its Ethernet0
# leaves it reached there.
router_address_on_lan=no
model=HN-C
