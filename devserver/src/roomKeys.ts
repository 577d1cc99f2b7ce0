// The API key pair shared by the token minting of the API side and the room server that verifies
// the tokens. Development only: both halves run in this one process on loopback.
export const ROOM_API_KEY = 'devkey';
export const ROOM_API_SECRET = 'devsecret-devsecret-devsecret-devsecret';
