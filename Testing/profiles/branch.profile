# A configured branch router with one Ethernet, one serial and one ISDN line.
hostname=Branch
model=WN-H 12
version=12.0(3)
user=admin
password=admin
enable=enable
interface=Ethernet0|QUICC Ethernet|up|up|10.0.0.1|255.255.255.0
interface=Serial0|WIC T1-DSU|administratively down|down||
interface=BRI0|BRI with S/T interface|up|up||
channel=BRI0:1|idle
channel=BRI0:2|idle
neighbor=Core|10.0.0.254|WN-T
log=%LINK-3-UPDOWN: Interface BRI0:1, changed state to down
unsupported=pots
reload_seconds=60
time_scale=0.05
# baud=9600 paces the output like a 9600-baud console line
