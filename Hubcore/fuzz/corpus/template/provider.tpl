! Kolvex Trellan Template
hostname <Host,"Router name",String,"General">
interface Ethernet0
 ip address <Lan,"LAN address",IPAddress,"LAN"> 255.255.255.0
 ipx network <Ipx,"IPX",IPXAddress,"LAN">
! again <host>
end
