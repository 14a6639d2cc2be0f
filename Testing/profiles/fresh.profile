# A router straight from the factory: DNS answer and HTTP set-up server, no login on the vty lines.
factory_fresh=yes
discovery_host=router.setup
router_address=127.0.0.1
model=HN-C
